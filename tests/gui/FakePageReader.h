#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

// A page reader of the tests' own, a small script in the test's folder: it reads its request and
// gives the answers in turn, one per start (the last one again once they are used up). An empty
// answer: it says nothing and sleeps. Its path is what PageJudge::setProgramForTests takes.
QString fakePageReader(const QTemporaryDir& folder, const std::vector<std::string>& answers);

// While it lives, every page is cleared by a reader that answers at once that it laid the page out
// and drew it within the bounds: for tests of what the app's own layout does with a page let
// through, which a slow machine's real reader might have refused. Its verdicts go with it.
class PagesClearedByTheReader {
public:
    PagesClearedByTheReader();
    ~PagesClearedByTheReader();
    PagesClearedByTheReader(const PagesClearedByTheReader&) = delete;
    PagesClearedByTheReader& operator=(const PagesClearedByTheReader&) = delete;

private:
    QTemporaryDir m_folder;
};
