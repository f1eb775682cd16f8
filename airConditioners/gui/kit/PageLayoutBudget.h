#pragma once

#include "network/SafeHtml.h"

class QTextDocument;

// What the text engine would make of a page, read from the page's document before it is laid
// out: how tall and how wide it can grow at most (the sum of every size it asks for, each letter
// counted as a line of its own wherever the width it has is not known), how deep its tables nest
// as the engine nests them, how long its unbreakable runs are, and how many pictures, fonts and
// list items it holds. The engine's layout time grows far faster than a page's size with each of
// these, and a page taller or wider than the reach of the layout's fixed-point positions
// (33,554,431 points) is never laid out to its end: a page past a bound is not laid out at all.
// Reads the document only; on the document's thread.
class PageLayoutBudget {
public:
    struct Limits {
        // Far inside the reach of the layout's positions, which an estimate may miss by a few times.
        double maxExtent = 8'000'000;
        int maxTableDepth = SafeHtml::Limits{}.maxTableDepth;
        int deepTableDepth = SafeHtml::Limits{}.deepTableDepth;
        int maxDeepTableCharacters = int(SafeHtml::Limits{}.maxDeepTableTextBytes);
        int maxListItems = SafeHtml::Limits{}.maxListItems;
        // Letters with no place to break between them (words joined by no-break spaces, a line
        // that must not wrap): the engine looks for a place to break through the whole run for
        // every line it makes of it.
        int maxUnbreakableRun = 2000;
        int maxPictures = SafeHtml::Limits{}.maxPictures;
        // Every font (family, size, weight) is looked up and loaded before it is used.
        int maxFonts = 128;
    };
    enum class Excess { None, Extent, TableDepth, DeepTableText, ListItems, UnbreakableRun, Pictures, Fonts };
    struct Measure {
        Excess excess = Excess::None;
        // Upper bounds of the laid-out page's size, in points.
        double height = 0;
        double width = 0;
    };

    PageLayoutBudget() = delete;

    // The document as it will be laid out: its text width (without the document's margin),
    // its default font and formats.
    static Measure measure(const QTextDocument& document, double textWidth, const Limits& limits);
    static Measure measure(const QTextDocument& document, double textWidth) { return measure(document, textWidth, Limits{}); }
    // A name for the log.
    static const char* nameOf(Excess excess);
};
