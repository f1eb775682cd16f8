#pragma once

#include <QString>

// Text from outside the app (a file's line, a path, a name the service gave) placed inside one
// of the app's own sentences. Its direction marks must not reach the words around it: a
// right-to-left override in a settings file's line would otherwise reverse the rest of the
// sentence. The text is isolated (FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE), so it
// takes its own direction from its first strong letter and leaves the sentence's alone, and
// the explicit direction controls inside it are dropped, so none can close the isolation early
// or open one that outlives it.
class OutsideText {
public:
    static constexpr char16_t kFirstStrongIsolate = u'\u2068';
    static constexpr char16_t kPopDirectionalIsolate = u'\u2069';

    OutsideText() = delete;

    // The text as it may stand inside a sentence.
    static QString isolated(const QString& text);
};
