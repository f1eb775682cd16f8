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

}  // namespace HostileDocuments
