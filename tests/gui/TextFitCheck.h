#pragma once

#include "kit/Fonts.h"

#include <QRectF>
#include <QString>

#include <vector>

class QWidget;

// Finds the texts of a shown screen that a user cannot read whole. It walks the widgets below
// the root that are shown and measures every label (button titles are labels too) and every
// text field against the area its text is drawn in, at the font it is drawn in:
// - a single line must fit the width, and its letters the height;
// - wrapped text must fit the height, in no more lines than the label allows, and its
//   longest word the width;
// - no enclosing view may cut the drawn text off. Scroll views end that search: their
//   content is meant to move in and out of sight;
// - the texts of an alert on screen, its button titles among them (each measured in its
//   button, less the title's insets), lie on the box the alert draws (a text that scrolls in
//   the box: the part its pane shows);
// - no two texts may be drawn over each other, unless the later one sits on a backdrop of its
//   own (a coloured view or a picture: a drop-down list, an overlay; an alert's box) that
//   covers the other;
// - no text may be drawn smaller than the least readable size, kMinimumReadableSize: the size
//   of the font its glyphs are drawn in, after any shrinking to fit, times the scale that the
//   views around it draw it at (a transform, a band stretched or squeezed sideways; the
//   smaller of the two directions counts, as a squeezed glyph reads as a narrower one).
//   Sizes are in the window's points. A point is one pixel of a screen at a device pixel
//   ratio of 1, as the phone-sized window is shown under the run script; a denser screen
//   draws every text and the minimum alike with more pixels at the same physical size, so
//   the ratio does not change which texts are too small.
// A field's text is measured while the field is not being edited (then it scrolls) and is
// not masked, its placeholder always.
class TextFitCheck {
public:
    enum class Fault { TooWide, TooTall, TooManyLines, CutOff, Overlaps, TooSmall };

    // The least size a text may be drawn at, in window points.
    static constexpr double kMinimumReadableSize = Fonts::kLeastReadableSize;

    struct Problem {
        Fault fault;
        // Object names from the root down; the class name stands for a widget without one.
        QString path;
        QString text;
        // The drawn text's extent and the area it may use, both in the widget's coordinates.
        QRectF drawn;
        QRectF available;
        // For CutOff: the path of the enclosing view that cuts the text; for Overlaps: the
        // path of the other text.
        QString cutBy;
        // For TooSmall: the size the text is drawn at on screen, in window points.
        double drawnSize = 0;

        // One readable line: the fault, the path, the text and the sizes.
        QString describe() const;
    };

    // Every problem of the widgets under the root (the root included), in tree order.
    static std::vector<Problem> problems(const QWidget* root);
};
