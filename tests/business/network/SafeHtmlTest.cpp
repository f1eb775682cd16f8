// Outside HTML reduced to what the text view draws: what is kept, what is dropped, and how
// pages too deep or too large end.
#include "network/SafeHtml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Each level opens three elements (table, tr, td), so a depth of 7 puts the inner text 21 elements
// below the body. The first paragraph lies outside the tables and so leads the plain text.
std::string nestedTables(int depth)
{
    std::string out = "<html><body><p>Before the tables</p>";
    for (int i = 0; i < depth; ++i)
        out += "<table><tr><td>";
    out += "deep inside";
    for (int i = 0; i < depth; ++i)
        out += "</td></tr></table>";
    return out + "</body></html>";
}

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Opens ten tables before the text and closes none, so the page ends inside them. Ten is deep
// enough to get plain text, since seven tables already do.
std::string nestedTablesText(const std::string& text)
{
    std::string out = "<p>Before the tables</p>";
    for (int i = 0; i < 10; ++i)
        out += "<table><tr><td>";
    return out + text;
}

// A page's body and the safe form expected of it: its body, or its head and body where a
// style sheet is kept.
struct SafeFormCase {
    std::string page;
    std::string expected;
};

// Wraps each page in a body and compares the whole safe form. The ASSERT on the status returns
// from this helper, so a page that does not give Html skips the remaining cases of that call; the
// trace names the page.
void expectSafeForms(const std::vector<SafeFormCase>& cases)
{
    for (const SafeFormCase& c : cases) {
        SCOPED_TRACE(c.page);
        const SafeHtml::Result result = SafeHtml::reduce("<html><body>" + c.page + "</body></html>");
        ASSERT_EQ(result.status, SafeHtml::Status::Html);
        // An expected form that opens with a head tag is taken as complete, body tags included;
        // any other gets its body tags here.
        EXPECT_EQ(result.html, c.expected.rfind("<head>", 0) == 0 ? c.expected : "<body>" + c.expected + "</body>");
    }
}

TEST(SafeHtmlTest, KeepsWhatTheTextViewDrawsAndDropsTheRest)
{
    struct Case {
        const char* page;
        const char* expected;  // the safe form's body
    };
    // What is dropped goes in different ways. A script or an iframe goes with its content, so the
    // letters on either side of the script join to "ab". A form and its label go but the label's
    // text stays. A link with a refused address loses its href alone, and neither capitals, a
    // leading space nor a tab inside "javascript:" gets the address through. The rule p{} declares
    // nothing, so no head is expected for it.
    const Case cases[] = {
        {"<p style=\"color: #50cfef;\">Hi <b>there</b></p>", "<p style=\"color: #50cfef;\">Hi <b>there</b></p>"},
        {"<p>a<script>alert(1)</script>b</p>", "<p>ab</p>"},
        {"<p onclick=\"x()\" class=\"c\">t</p>", "<p class=\"c\">t</p>"},
        {"<iframe src=\"http://x/\">in</iframe><p>t</p>", "<p>t</p>"},
        {"<a href=\"javascript:alert(1)\">j</a>", "<a>j</a>"},
        {"<a href=\" JaVa\tScript:alert(1)\">j</a>", "<a>j</a>"},
        {"<a href=\"file:///etc/passwd\">f</a>", "<a>f</a>"},
        {"<a href=\"http://www.example.com/a?b=1&amp;c=2\">w</a>", "<a href=\"http://www.example.com/a?b=1&amp;c=2\">w</a>"},
        {"<a href=\"air/help_en.pdf\">r</a>", "<a href=\"air/help_en.pdf\">r</a>"},
        {"<img src=\"data:image/png;base64,AAAA\"><img src=\"https://x/i.png\" width=\"16\">",
         "<img><img src=\"https://x/i.png\" width=\"16\">"},
        {"<link rel=\"stylesheet\" href=\"http://x/s.css\"><style>p{}</style><p>t</p>", "<p>t</p>"},
        {"<form><input value=\"v\"><label>l</label></form>", "l"},
        {"<p>1 &lt; 2 &amp; \"q\"</p>", "<p>1 &lt; 2 &amp; \"q\"</p>"},
        {"<table border=\"1\"><tr><td colspan=\"2\">c</td></tr></table>", "<table border=\"1\"><tr><td colspan=\"2\">c</td></tr></table>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // The title must not reach the safe form, which is compared with a body alone.
        const SafeHtml::Result result = SafeHtml::reduce(std::string("<html><head><title>T</title></head><body>") + c.page +
                                                         "</body></html>");
        ASSERT_EQ(result.status, SafeHtml::Status::Html);
        EXPECT_EQ(result.html, std::string("<body>") + c.expected + "</body>");
    }
}

TEST(SafeHtmlTest, PagesTooDeepGiveTheirTextAndPagesTooLargeAreRefused)
{
    // The time bound has a test of its own; here no machine is too slow for it.
    SafeHtml::Limits limits;
    limits.timeBound = std::chrono::minutes(2);
    struct Case {
        const char* name;
        std::string page;
        SafeHtml::Status status;
        const char* text;  // the start of the plain text given
    };
    // Tables have a tighter depth limit than other elements: 7 of them give text, while 40 nested
    // divs stay Html in a later test. Items are counted per list: 1,001 in one list are too many,
    // but three lists of 1,000 pass together. Three tables deep, the words are tried on both sides
    // of 32,768 bytes: 32 * 1024 / 11 is 2,978 pieces of 11 bytes, or 32,758, and one more piece
    // makes 32,769. Two tables deep, 220,000 bytes still pass.
    const Case cases[] = {
        {"tables 5 deep", nestedTables(5), SafeHtml::Status::Html, ""},
        {"tables 7 deep", nestedTables(7), SafeHtml::Status::Text, "Before the tables\n\ndeep inside"},
        {"tables 1,000 deep", nestedTables(1000), SafeHtml::Status::Text, "Before the tables"},
        {"tables 10,000 deep", nestedTables(10000), SafeHtml::Status::Text, "Before the tables"},
        {"spans 100 deep", [] {
             std::string s;
             for (int i = 0; i < 100; ++i)
                 s += "<span>";
             return s + "x";
         }(),
         SafeHtml::Status::Text, "x"},
        {"a list of 1,000 items", "<ol>" + repeated("<li>i</li>", 1000) + "</ol>", SafeHtml::Status::Html, ""},
        {"a list of 1,001 items", "<ol>" + repeated("<li>i</li>", 1001) + "</ol>", SafeHtml::Status::Text, "i\n\ni"},
        {"lists of 1,000 items in a list", "<ul><li>" + repeated("<ol>" + repeated("<li>i</li>", 1000) + "</ol>", 3) +
                                               "</li></ul>",
         SafeHtml::Status::Html, ""},
        {"32 KB of words three tables deep", repeated("<table><tr><td>", 3) + repeated("many words ", 32 * 1024 / 11),
         SafeHtml::Status::Html, ""},
        {"more words three tables deep", repeated("<table><tr><td>", 3) + repeated("many words ", 32 * 1024 / 11 + 1),
         SafeHtml::Status::Text, "many words"},
        {"many words two tables deep", repeated("<table><tr><td>", 2) + repeated("many words ", 20000),
         SafeHtml::Status::Html, ""},
        {"over the input cap", std::string(limits.maxInputBytes + 1, 'a'), SafeHtml::Status::TooLarge, ""},
        {"a safe form over its cap, text within", "<p>" + std::string(limits.maxOutputBytes / 4, 'w') + "</p>" +
                                                      std::string(4000, ' ') + [&] {
                                                          std::string s;
                                                          // An empty b pair is seven bytes, so these pairs add
                                                          // about seven eighths of the output cap to the
                                                          // quarter spent on letters. That is nine eighths in
                                                          // markup, while the pairs add nothing to the plain
                                                          // text, so Text is expected and not TooLarge.
                                                          for (std::size_t i = 0; i < limits.maxOutputBytes / 8; ++i)
                                                              s += "<b></b>";
                                                          return s;
                                                      }(),
         SafeHtml::Status::Text, "www"},
        {"text over its cap", "<p>" + std::string(limits.maxTextBytes + 10, 'w') + "</p>" + nestedTables(20),
         SafeHtml::Status::TooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SafeHtml::Result result = SafeHtml::reduce(c.page, limits);
        EXPECT_EQ(result.status, c.status);
        // Searching back from position 0 is a starts-with test, so a case names only as much text
        // as it needs: the inner words too at 7 tables, just the first paragraph at 1,000.
        if (c.status == SafeHtml::Status::Text) {
            EXPECT_EQ(result.text.rfind(c.text, 0), 0u) << result.text.substr(0, 80);
        }
        // Markup comes with the status Html alone, so a page that falls to text or is refused
        // leaves nothing half built to draw.
        if (c.status != SafeHtml::Status::Html) {
            EXPECT_TRUE(result.html.empty());
        }
        EXPECT_LE(result.html.size(), limits.maxOutputBytes);
        EXPECT_LE(result.text.size(), limits.maxTextBytes);
    }
}

// Pages well within the caps that once held the text view's layout for seconds to forever: what
// they ask for is cut to what the 320-point screen shows.
TEST(SafeHtmlTest, SizesSpansAndCountsAreCutToWhatTheScreenShows)
{
    // Each kind of number has its own range: cell padding, cell spacing and spans stop at 32,
    // widths, heights and px or pt lengths at 640, percentages at 100, list starts at 99999 either
    // way, and style numbers without a unit at 1000. Values below a range are raised: a border of
    // -5 becomes 0, a colspan of 0 becomes 1. A relative font size keeps its sign, so +9 becomes
    // +7. A width that is no number ("wide") loses its attribute, and values in range, such as
    // 3em, stay as they are.
    expectSafeForms({
        {"<table cellpadding=100000000><tr><td>x</td></tr></table>",
         "<table cellpadding=\"32\"><tr><td>x</td></tr></table>"},
        {"<table cellspacing=\"99999999999999999999\" border=\"-5\"><tr><td>x</td></tr></table>",
         "<table cellspacing=\"32\" border=\"0\"><tr><td>x</td></tr></table>"},
        {"<table width=\"100000%\" height=\"1e9\"><tr><td colspan=\"20000\" rowspan=\"20000\">x</td></tr></table>",
         "<table width=\"100%\" height=\"640\"><tr><td colspan=\"32\" rowspan=\"32\">x</td></tr></table>"},
        {"<table border=\"1\" width=\"50%\"><tr><td colspan=\"0\" width=\"30000.5px\">x</td></tr></table>",
         "<table border=\"1\" width=\"50%\"><tr><td colspan=\"1\" width=\"640\">x</td></tr></table>"},
        {"<ol start=2147483647><li>a</li></ol><ol start=\"-2147483648\"><li>b</li></ol>",
         "<ol start=\"99999\"><li>a</li></ol><ol start=\"-99999\"><li>b</li></ol>"},
        {"<font size=\"100000\">a</font><font size=\"+9\">b</font><font size=\"-3\">c</font><hr size=\"9000\">",
         "<font size=\"7\">a</font><font size=\"+7\">b</font><font size=\"-3\">c</font><hr size=\"640\">"},
        {"<img src=\"https://x/i.png\" width=\"wide\" height=\"99999\">", "<img src=\"https://x/i.png\" height=\"640\">"},
        {"<p style=\"padding: 100000000px; margin: 3em 99999em; font-size: 9000pt; width: 500%; color: #50cfef; "
         "font-weight: 900; line-height: 1.5\">t</p>",
         "<p style=\"padding: 640px; margin: 3em 53em; font-size: 640pt; width: 100%; color: #50cfef; "
         "font-weight: 900; line-height: 1.5\">t</p>"},
        {"<div style=\"padding:1000000.75px;border-width:123456789\">t</div>",
         "<div style=\"padding:640px;border-width:1000\">t</div>"},
    });
}

// A number is read whole, as the text view reads it, before it is cut: "1e8" is a hundred
// million there (a padding of it never finished laying out), not 1 with an unknown unit.
TEST(SafeHtmlTest, NumbersAreReadWithTheirFractionsExponentsAndSignsBeforeTheyAreCut)
{
    // Numbers in range come out without their exponent: 2e1px as 20px, 5e-1em as 0.5em. Those
    // beyond what a double holds still end at a limit: 1e999 at 1000, the 400 nines at 640px,
    // 1e-999px at 0px. The unit keeps its spelling (1E8PX gives 640PX) and a leading plus stays.
    // The colour #1e8e8e must not be taken for a number with an exponent. The last case puts a
    // style sheet through the same cuts.
    expectSafeForms({
        {"<table><tr><td style=\"padding:1e8px\">x</td></tr></table>",
         "<table><tr><td style=\"padding:640px\">x</td></tr></table>"},
        {"<table><tr><td style=\"padding:1e8\">x</td></tr></table>", "<table><tr><td style=\"padding:1000\">x</td></tr></table>"},
        {"<p style=\"padding:1E8PX; margin:.9e9px -1e8px 2e1px; width:5e-1em; font-size:1e2pt; color:#1e8e8e; "
         "line-height:1e999\">t</p>",
         "<p style=\"padding:640PX; margin:640px -640px 20px; width:0.5em; font-size:100pt; color:#1e8e8e; "
         "line-height:1000\">t</p>"},
        {"<p style=\"margin:+1e+8px; padding:" + std::string(400, '9') + "px; width:1e-999px\">t</p>",
         "<p style=\"margin:+640px; padding:640px; width:0px\">t</p>"},
        {"<table cellpadding=\"1e8\" width=\"1e5%\"><tr><td colspan=\"2e1\" height=\"1E9px\">x</td></tr></table>",
         "<table cellpadding=\"32\" width=\"100%\"><tr><td colspan=\"20\" height=\"640\">x</td></tr></table>"},
        {"<font size=\"+1e9\">a</font><font size=\".5e1\">b</font><ol start=\"-1e12\"><li>c</li></ol>",
         "<font size=\"+7\">a</font><font size=\"5\">b</font><ol start=\"-99999\"><li>c</li></ol>"},
        {"<style>td{padding:1e8}p{margin:-2E+9PX}</style><p>t</p>",
         "<head><style>td{padding:1000}p{margin:-640PX}</style></head><body><p>t</p></body>"},
    });
}

// An address in a style (url()) is kept as a picture's is: a web address or one relative to the
// page; a declaration naming any other (a file, a script, data) or hiding its address behind an
// escape is left out, the rest of the style kept.
TEST(SafeHtmlTest, AddressesInStylesAreWebAddressesOnly)
{
    // A refused address takes its whole declaration along, which can leave an empty style
    // attribute. In CSS \72 is an escape for the letter r, so u\72l spells url. Digits inside a
    // kept address are not cut: 100000000.png stays while the 1e8px next to it becomes 640px. In
    // the sheet, the body rule loses its only declaration and disappears, while q loses one of two
    // and stays.
    expectSafeForms({
        {"<p style=\"background-image:url(file:///etc/passwd); color:red\">t</p>", "<p style=\" color:red\">t</p>"},
        {"<p style=\"background:URL( 'javascript:alert(1)' ) red\">t</p>", "<p style=\"\">t</p>"},
        {"<p style=\"background:url(data:image/png;base64,AAAA);color:red\">t</p>", "<p style=\"color:red\">t</p>"},
        {"<p style=\"background: u\\72l(file:///etc/passwd)\">t</p>", "<p style=\"\">t</p>"},
        {"<p style=\"background:url(file:///etc/passwd\">t</p>", "<p style=\"\">t</p>"},
        {"<p style=\"background:url(&quot;http://x/100000000.png&quot;);margin:1e8px\">t</p>",
         "<p style=\"background:url(&quot;http://x/100000000.png&quot;);margin:640px\">t</p>"},
        {"<p style=\"background-image:url(pictures/a.png)\">t</p>", "<p style=\"background-image:url(pictures/a.png)\">t</p>"},
        {"<p style=\"background-image:url( HTTPS://x/b.png )\">t</p>", "<p style=\"background-image:url( HTTPS://x/b.png )\">t</p>"},
        {"<style>body{background-image:url(file:///etc/x)}p{background:url(https://x/y.png)}"
         "q{background:url('ftp://x/z.png');color:blue}</style><p>t</p>",
         "<head><style>p{background:url(https://x/y.png)}q{color:blue}</style></head><body><p>t</p></body>"},
    });
}

// The text view's work on a page grows with what no cap on bytes or elements sees: its style
// sheets tried on every element and followed up the ancestors (rules x elements x depth), and
// every picture taken in through the text of its block so far. Past those bounds a page gives
// its plain text.
TEST(SafeHtmlTest, PagesWhoseSheetsOrPicturesWouldHoldTheTextViewGiveTheirText)
{
    SafeHtml::Limits limits;
    limits.timeBound = std::chrono::minutes(2);
    // The groups stand side by side, each closed before the next opens, so the number of elements
    // grows without the nesting: 490 groups of 40 are 19,600 divs, never more than 40 deep.
    auto nestedDivs = [](int groups, int depth, const std::string& text) {
        std::string out;
        for (int group = 0; group < groups; ++group)
            out += repeated("<div>", depth) + text + repeated("</div>", depth);
        return out;
    };
    // Each selector matches a div with two divs above it, so trying it means climbing the
    // ancestors. The colours count up from 100000, which makes every rule different.
    auto threeStepRules = [](int count) {
        std::string out = "<style>";
        for (int i = 0; i < count; ++i)
            out += "div div div{color:#" + std::to_string(100000 + i) + "}";
        return out + "</style>";
    };
    // The classes c0, c1 and so on match none of the paragraphs below, which have the class x.
    // What weighs here is the trying of rules, not their matching.
    auto classRules = [](int count) {
        std::string out = "<style>";
        for (int i = 0; i < count; ++i)
            out += ".c" + std::to_string(i) + "{color:red}";
        return out + "</style>";
    };
    // These are 308,000 bytes (28,000 times 11). With the four pictures ahead of them they pass as
    // Html, so the size of the page is not what makes the other order TooLarge: there the pictures
    // send the page to plain text, and that text is over its own cap.
    const std::string words = repeated("many words ", 28000);
    struct Case {
        const char* name;
        std::string page;
        SafeHtml::Status status;
    };
    // Neighbouring cases lie on either side of a bound. 256 class rules over 19,600 paragraphs
    // make 5,017,600 pairs and give text; over 2,000 paragraphs they make 512,000 and pass.
    // Pictures weigh with the text before them in their block: 4 after 99,000 bytes come to
    // 396,000 and pass, 12 come to 1,188,000 and do not. Pictures add up without words too: 1,500
    // in one paragraph are too many, while 1,000 in paragraphs of their own pass.
    const Case cases[] = {
        {"256 three-step selectors over 19,600 nested divs", threeStepRules(256) + nestedDivs(490, 40, "deep"),
         SafeHtml::Status::Text},
        {"20 three-step selectors over 300 nested divs", threeStepRules(20) + nestedDivs(30, 10, "deep"), SafeHtml::Status::Html},
        {"256 class selectors over 19,600 paragraphs", classRules(256) + repeated("<p class=\"x\">para</p>", 19600),
         SafeHtml::Status::Text},
        {"256 class selectors over 2,000 paragraphs", classRules(256) + repeated("<p class=\"x\">para</p>", 2000),
         SafeHtml::Status::Html},
        {"selectors of one element over many others", "<style>" + repeated("h1 b{color:red}", 200) + "</style>" +
                                                          nestedDivs(490, 40, "deep"),
         SafeHtml::Status::Html},
        {"12,000 pictures", "<p>Pictures</p>" + repeated("<img width=640 height=640>", 12000), SafeHtml::Status::Text},
        {"1,000 pictures, each in a paragraph", repeated("<p><img width=16 height=16></p>", 1000), SafeHtml::Status::Html},
        {"1,500 pictures in one paragraph", "<p>" + repeated("<img width=16 height=16>", 1500) + "</p>", SafeHtml::Status::Text},
        {"4 pictures after 300 KB of words", "<p>" + words + repeated("<img width=16 height=16>", 4) + "</p>",
         SafeHtml::Status::TooLarge},
        {"4 pictures before 300 KB of words", "<p>" + repeated("<img width=16 height=16>", 4) + words + "</p>",
         SafeHtml::Status::Html},
        {"4 pictures after 100 KB of words", "<p>" + repeated("many words ", 9000) + repeated("<img width=16 height=16>", 4) + "</p>",
         SafeHtml::Status::Html},
        {"12 pictures after 100 KB of words", "<p>" + repeated("many words ", 9000) + repeated("<img width=16 height=16>", 12) +
                                                  "</p>",
         SafeHtml::Status::Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SafeHtml::Result result = SafeHtml::reduce("<html><body>" + c.page + "</body></html>", limits);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST(SafeHtmlTest, AWordLongerThanTheScreenGetsPlacesToBreak)
{
    // This character draws nothing but lets a line break where it stands. It takes three bytes in
    // UTF-8, so each break makes the output longer.
    const std::string zeroWidthSpace = "\u200b";
    const std::string letters32(32, 'w');
    struct Case {
        const char* name;
        std::string page;
        SafeHtml::Status status;
        std::string expected;  // the safe form's body, or the plain text
    };
    // The longest run left whole is 32 letters, so 70 split into 32, 32 and 6. The count runs on
    // into a child element: 20 a and 12 b make 32, and the break falls inside the b element,
    // before its last 8 letters. A space or a new paragraph starts the count again.
    const Case cases[] = {
        {"one word of 70 letters", "<p>" + std::string(70, 'w') + " short</p>", SafeHtml::Status::Html,
         "<body><p>" + letters32 + zeroWidthSpace + letters32 + zeroWidthSpace + "wwwwww short</p></body>"},
        {"a word cut into elements", "<p>" + std::string(20, 'a') + "<b>" + std::string(20, 'b') + "</b></p>",
         SafeHtml::Status::Html,
         "<body><p>" + std::string(20, 'a') + "<b>" + std::string(12, 'b') + zeroWidthSpace + std::string(8, 'b') +
             "</b></p></body>"},
        {"letters of two bytes count once", "<p>" + [] {
             std::string s;
             // These 33 letters are 66 bytes, yet one break is expected, after the 32nd letter:
             // characters are counted, not bytes, and no letter is split between its two bytes.
             for (int i = 0; i < 33; ++i)
                 s += "\u00e9";
             return s;
         }() + "</p>",
         SafeHtml::Status::Html, "<body><p>" + [] {
             std::string s;
             for (int i = 0; i < 32; ++i)
                 s += "\u00e9";
             return s;
         }() + zeroWidthSpace + "\u00e9</p></body>"},
        {"words within the screen stay whole", "<p>" + letters32 + " " + letters32 + "</p><p>" + letters32 + "</p>",
         SafeHtml::Status::Html, "<body><p>" + letters32 + " " + letters32 + "</p><p>" + letters32 + "</p></body>"},
        {"the plain text of a page too deep", nestedTablesText(std::string(40, 'x')), SafeHtml::Status::Text,
         "Before the tables\n\n" + std::string(32, 'x') + zeroWidthSpace + "xxxxxxxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SafeHtml::Result result = SafeHtml::reduce("<html><body>" + c.page + "</body></html>");
        ASSERT_EQ(result.status, c.status);
        EXPECT_EQ(c.status == SafeHtml::Status::Html ? result.html : result.text, c.expected);
    }
    // The 400,000 letters that held the text view for a minute.
    const SafeHtml::Result huge = SafeHtml::reduce("<p>" + std::string(400000, 'w') + "</p>");
    ASSERT_EQ(huge.status, SafeHtml::Status::Html);
    // Finding no run of 33 letters anywhere proves that the breaks go on to the end of the word.
    EXPECT_EQ(huge.html.find(std::string(33, 'w')), std::string::npos);
    // A newline starts the count again as well: the 40 p break after the 32nd, and the 32 w on the
    // next line stay whole although 8 p came just before them.
    EXPECT_EQ(SafeHtml::withWordBreaks(std::string(40, 'p') + "\n" + letters32),
              std::string(32, 'p') + zeroWidthSpace + std::string(8, 'p') + "\n" + letters32);
}

TEST(SafeHtmlTest, StyleSheetsAreKeptRuleByRuleClampedAsInlineStylesAre)
{
    struct Case {
        const char* name;
        std::string sheets;    // the page's style elements
        std::string expected;  // the one style sheet of the safe form's head; empty: no head
    };
    // Kept rules come out compact and in page order, with property names in lower case but
    // selectors and values as written (TD, Red). How much is lost depends on what cannot be read.
    // An open quote or bracket costs its own declaration up to the semicolon, so the font-size
    // after it survives. An attribute selector or a chain of five steps costs the rule, an at-rule
    // goes with the rules inside it, and a stray closing brace costs everything after it.
    const Case cases[] = {
        {"colours and sizes", "<style>p { color: #50cfef } .x, #y { padding: 100000000px; font-size: 9000pt; width: 500% }</style>",
         "p{color:#50cfef}.x,#y{padding:640px;font-size:640pt;width:100%}"},
        {"several sheets, in the head and the body", "<style>b{font-weight:900}</style><style>i{margin:3em 99999em}</style>",
         "b{font-weight:900}i{margin:3em 53em}"},
        {"comments and names in capitals", "<style>/* a */ TD { COLOR: Red; /* b */ line-height: 1.5 }</style>",
         "TD{color:Red;line-height:1.5}"},
        {"imports, media and font rules are left out",
         "<style>@import url(http://x/s.css); @media print { p { color: red } } @font-face { font-family: f } b { color: blue }</style>",
         "b{color:blue}"},
        {"an unreadable declaration is left out, the rest of its rule kept",
         "<style>p { color: \"red; font-size: 12px } q { color: red; background: x\\61 }</style>",
         "p{font-size:12px}q{color:red}"},
        {"values that could end the element or leave text open",
         "<style>p { color: <b>; font-family: 'a; margin: url(x; padding: 2px }</style>", "p{padding:2px}"},
        {"selectors the reader does not know make their rule unreadable",
         "<style>p[title] { color: red } a b c d e { color: red } p, q:hover { color: green }</style>", "p,q:hover{color:green}"},
        {"a stray brace leaves the rest out", "<style>p { color: red } } q { color: blue } b { color: green }</style>",
         "p{color:red}"},
        {"rules without declarations are left out", "<style>p{} q{ ; : ;}</style>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SafeHtml::Result result =
            SafeHtml::reduce("<html><head><title>T</title>" + c.sheets + "</head><body><p>t</p></body></html>");
        ASSERT_EQ(result.status, SafeHtml::Status::Html);
        // When no rule is left, no head is expected at all, not one with an empty style element.
        const std::string head = c.expected.empty() ? "" : "<head><style>" + c.expected + "</style></head>";
        EXPECT_EQ(result.html, head + "<body><p>t</p></body>");
    }

    // The caps: so many selectors, so many bytes of sheet text; what lies past them is left out.
    SafeHtml::Limits limits;
    // Equal rules are not merged, so exactly maxStyleRules copies must come out and the last 40 be
    // missing.
    const SafeHtml::Result manyRules = SafeHtml::reduce("<style>" + repeated("p{color:red}", limits.maxStyleRules + 40) +
                                                        "</style><p>t</p>");
    ASSERT_EQ(manyRules.status, SafeHtml::Status::Html);
    EXPECT_EQ(manyRules.html, "<head><style>" + repeated("p{color:red}", limits.maxStyleRules) + "</style></head><body><p>t</p></body>");
    // A rule is kept whole or not at all: three rules of 12 bytes take 36 of the 40, and the 14
    // bytes of the q rule would make 50, so no part of it appears.
    limits.maxStyleBytes = 40;
    const SafeHtml::Result longSheet =
        SafeHtml::reduce("<style>" + repeated("b{color:red}", 3) + "q{color:green}</style><p>t</p>", limits);
    ASSERT_EQ(longSheet.status, SafeHtml::Status::Html);
    EXPECT_EQ(longSheet.html, "<head><style>" + repeated("b{color:red}", 3) + "</style></head><body><p>t</p></body>");
    // A sheet is never part of the page's plain text.
    limits.maxDepth = 1;
    // With a depth limit of 1, the p inside the div is one level too deep, which forces the plain
    // text.
    const SafeHtml::Result text = SafeHtml::reduce("<style>p{color:red}</style><div><p>t</p></div>", limits);
    ASSERT_EQ(text.status, SafeHtml::Status::Text);
    EXPECT_EQ(text.text, "t");
}

TEST(SafeHtmlTest, APageThatTakesLongerThanTheBoundIsRefused)
{
    SafeHtml::Limits limits;
    // A bound of zero is passed as soon as the clock moves on, however fast the machine is.
    limits.timeBound = std::chrono::milliseconds(0);
    std::string page = "<p>";
    // The elements stand side by side, so there is much to work through but no nesting that could
    // end the page as Text instead.
    for (int i = 0; i < 5000; ++i)
        page += "<b>x</b>";
    EXPECT_EQ(SafeHtml::reduce(page, limits).status, SafeHtml::Status::TimedOut);
}

}  // namespace
