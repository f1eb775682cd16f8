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
    return out;
}

}  // namespace HostileDocuments
