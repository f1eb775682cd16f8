#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

// Outside HTML (the About pages, the message pages) made fit for the app's text view: the page
// is read with libxml2's HTML parser and written out again with only the elements and
// attributes the text view draws (text, paragraphs, lists, tables, links to web addresses,
// pictures, inline styles, the page's own style sheets rule by rule). Everything else is
// dropped: scripts, frames, forms, linked and imported style sheets, embedded objects, event
// attributes, and style declarations naming any address but a web address or one relative to
// the page (url() is limited as a picture's address is). What would only cost the text view
// layout time is cut to what the app's 320-point screen can show: paddings, spacings, borders,
// widths and heights, column and row spans, list starts and font sizes (in attributes, inline
// styles and style sheets; every number read whole, its fraction, exponent and sign with it, as
// the text view reads it), and a word longer than the screen gets places to break. The work is
// bounded: a page larger than the input cap is refused unread, one nested deeper than the text
// view can lay out in time, or one whose safe form is too large, or with a list too long, too
// much text deep in tables, style sheets whose matching (rules x elements x depth) or pictures
// (each taken in through the text of its block so far) would take the text view too long, gives
// the page's plain text instead, and a page that takes longer than the time bound to read is
// refused. Plain C++, no state: any thread (meant for a worker).
class SafeHtml {
public:
    struct Limits {
        std::size_t maxInputBytes = 4 * 1024 * 1024;
        std::size_t maxOutputBytes = 512 * 1024;  // the safe HTML handed to the text view
        std::size_t maxTextBytes = 256 * 1024;    // the plain text shown in its place
        int maxDepth = 48;                         // elements kept inside one another
        int maxTableDepth = 6;                     // tables inside tables
        std::size_t maxElements = 20000;
        // The text view numbers each item of a list by searching the list: its layout grows with
        // the square of the items.
        int maxListItems = 1000;
        // The text view lays a table's content out again for every table around it: text deep
        // in tables costs many times its size.
        int deepTableDepth = 3;
        std::size_t maxDeepTableTextBytes = 32 * 1024;
        // The page's style sheets: the bytes of sheet text read, and the selectors kept (the
        // text view matches every selector against every element).
        std::size_t maxStyleBytes = 16 * 1024;
        int maxStyleRules = 256;
        // The text view's style-sheet matching, in the time it takes to try one selector on one
        // element: every selector it tries on every element, and every ancestor it then looks
        // at (rules x elements x depth).
        std::size_t maxStyleMatchWork = 2000000;
        // Pictures: the text view takes each one in by going through the text of its block so
        // far, so many pictures in one long block cost the square of their number.
        int maxPictures = 1000;
        std::size_t maxPictureWork = 1000000;
        std::chrono::milliseconds timeBound{3000};
    };
    enum class Status {
        Html,      // html holds the safe page
        Text,      // too deep or too large as a page: text holds its plain text
        TooLarge,  // neither the page nor its text fits the caps
        TimedOut,  // not read within the time bound
    };
    struct Result {
        Status status = Status::TooLarge;
        std::string html;
        std::string text;
    };

    SafeHtml() = delete;

    // html: the page as UTF-8.
    static Result reduce(std::string_view html, const Limits& limits);
    static Result reduce(std::string_view html) { return reduce(html, Limits{}); }
    // Plain text (UTF-8) with a place to break (a zero-width space) in every word too long for
    // the screen, as a reduced page's text has.
    static std::string withWordBreaks(std::string_view text);
};
