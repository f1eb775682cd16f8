#pragma once

#include <string>
#include <vector>

// Documents from outside that once froze or crashed the app, made here rather than kept as files.
namespace HostileDocuments {

// A PDF document whose page tree holds itself: a reader that follows the kids without a guard
// never ends. A few hundred bytes, with a correct cross-reference table.
inline std::string cyclicPageTreePdf()
{
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        std::string number = std::to_string(offset);
        out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// An HTML page of tables nested depth deep, some text in the innermost cell.
inline std::string nestedTablesHtml(int depth, const std::string& text = "deep inside")
{
    std::string out = "<html><body><p>Before the tables</p>";
    out.reserve(size_t(depth) * 33 + 200);
    for (int i = 0; i < depth; ++i)
        out += "<table><tr><td>";
    out += text;
    for (int i = 0; i < depth; ++i)
        out += "</td></tr></table>";
    out += "</body></html>";
    return out;
}

// A plain HTML page of about the given size: many short paragraphs.
inline std::string largeHtml(size_t bytes)
{
    std::string out = "<html><body><h1>Large page</h1>";
    const std::string paragraph = "<p>Norvo Air paragraph of filler text that repeats.</p>\n";
    out.reserve(bytes + paragraph.size() + 32);
    while (out.size() < bytes)
        out += paragraph;
    out += "</body></html>";
    return out;
}

struct LayoutHostilePage {
    const char* name;
    std::string html;
    const char* shownText;       // text the page shows
    bool tooLargeToShow = false;  // the page ends in the notice of a page too large instead
};

// HTML pages within every cap of the reader whose layout never ended or took seconds to minutes:
// sizes written with an exponent (read as 1 with an unknown unit, while the text engine reads a
// hundred million), many paragraphs of the largest sizes the reader leaves (taller than the
// layout's positions reach), a table holding tables directly (the reader counts two tables
// deep, the engine nests each in the one before), many selectors of several steps over many deep
// elements, a long run of words that must not wrap, and many large pictures.
inline std::vector<LayoutHostilePage> pagesPastTheLayoutsBounds()
{
    std::vector<LayoutHostilePage> out;
    out.push_back({"a style sheet padding a cell by 1e8", "<style>td{padding:1e8}</style><table><tr><td>x</td></tr></table>", "x"});
    out.push_back({"a cell padded by 1e8 inline", "<table><tr><td style=\"padding:1e8\">x</td></tr></table>", "x"});
    std::string paragraphs =
        "<html><head><style>p{margin:640px;padding:640px;line-height:640px;font-size:640pt}</style></head><body>";
    for (int i = 0; i < 19990; ++i)
        paragraphs += "<p>para</p>";
    out.push_back({"19,990 paragraphs of the largest sizes", paragraphs + "</body></html>", "para"});
    std::string tables = "<html><body><table>";
    for (int i = 0; i < 20; ++i)
        tables += "<table><tr><td>cell</td></tr></table>";
    out.push_back({"a table holding 20 tables", tables + "</table></body></html>", "cell"});
    std::string sheet;
    for (int i = 0; i < 256; ++i)
        sheet += "div div div{color:#" + std::to_string(100000 + i) + "}";
    std::string divs;
    for (int group = 0; group < 19600 / 40; ++group) {
        for (int i = 0; i < 40; ++i)
            divs += "<div>";
        divs += "deep";
        for (int i = 0; i < 40; ++i)
            divs += "</div>";
    }
    out.push_back({"256 three-step selectors over 19,600 nested divs",
                   "<html><head><style>" + sheet + "</style></head><body>" + divs + "</body></html>", "deep"});
    std::string words;
    while (words.size() < 300 * 1024)
        words += "many words ";
    // Its plain text is over the cap of plain text too.
    out.push_back({"nobr around 300 KB of words", "<html><body><nobr>" + words + "</nobr></body></html>", "many words", true});
    std::string pictures = "<html><body><p>Pictures</p>";
    for (int i = 0; i < 12000; ++i)
        pictures += "<img width=640 height=640>";
    out.push_back({"12,000 pictures of 640 by 640", pictures + "</body></html>", "Pictures"});
    return out;
}

// HTML pages well within the reader's caps that once held the text view's layout for seconds
// or for ever: huge paddings and spacings, a word longer than any screen, tables nested with
// many words, huge spans, a list counting from the largest number, a style sheet asking for
// huge sizes.
inline std::vector<LayoutHostilePage> layoutHostilePages()
{
    std::vector<LayoutHostilePage> out;
    out.push_back({"cellpadding", "<html><body><table cellpadding=100000000><tr><td>x</td></tr></table></body></html>", "x"});
    out.push_back({"cellspacing", "<html><body><table cellspacing=100000000><tr><td>y</td></tr></table></body></html>", "y"});
    out.push_back({"one word of 400,000 letters", "<html><body><p>" + std::string(400000, 'w') + "</p></body></html>", "wwww"});
    std::string words;
    while (words.size() < 400 * 1024)
        words += "many words ";
    std::string nested = "<html><body>";
    for (int i = 0; i < 6; ++i)
        nested += "<table><tr><td>";
    nested += words;
    for (int i = 0; i < 6; ++i)
        nested += "</td></tr></table>";
    // Too deep in tables to show as a page, and its text over the cap of plain text.
    out.push_back({"six nested tables of 400 KB of words", nested + "</body></html>", "many words", true});
    std::string spans = "<html><body>";
    for (int i = 0; i < 200; ++i)
        spans += "<table><tr><td colspan=20000 rowspan=20000>s</td></tr></table>";
    out.push_back({"200 tables spanning 20,000", spans + "</body></html>", "s"});
    std::string list = "<html><body><ol start=2147483647>";
    for (int i = 0; i < 10000; ++i)
        list += "<li>item</li>";
    out.push_back({"a list of 10,000 from the largest start", list + "</ol></body></html>", "item"});
    out.push_back({"a style sheet asking for huge sizes",
                   "<html><head><style>td { padding: 100000000px; width: 100000000px; height: 100000000px } "
                   "p { font-size: 100000000px; margin: 100000000px; line-height: 100000000px }</style></head>"
                   "<body><table><tr><td>z</td></tr></table><p>z</p></body></html>",
                   "z"});
    for (const LayoutHostilePage& page : pagesPastTheLayoutsBounds())
        out.push_back(page);
    return out;
}

}  // namespace HostileDocuments
