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

// One letter of each of 74 scripts: for every font family a page names, the text engine looks
// for a font of each script it writes in.
inline std::string lettersOfManyScripts()
{
    static const char32_t kLetters[] = {
        U'a', U'\u03b1', U'\u0434', U'\u0561', U'\u05d0', U'\u0628', U'\u0710', U'\u0780', U'\u07ca', U'\u0800',
        U'\u0840', U'\u0915', U'\u0995', U'\u0a15', U'\u0a95', U'\u0b15', U'\u0b95', U'\u0c15', U'\u0c95', U'\u0d15',
        U'\u0d9a', U'\u0e01', U'\u0e81', U'\u0f40', U'\u1000', U'\u10d0', U'\uac00', U'\u12a0', U'\u13a0', U'\u1401',
        U'\u1681', U'\u16a0', U'\u1700', U'\u1720', U'\u1740', U'\u1760', U'\u1780', U'\u1820', U'\u1901', U'\u1950',
        U'\u1980', U'\u1a00', U'\u1a20', U'\u1b05', U'\u1b83', U'\u1bc0', U'\u1c00', U'\u1c5a', U'\u2c00', U'\u2c80',
        U'\u2d30', U'\u3042', U'\u30a2', U'\u3105', U'\u4e2d', U'\ua000', U'\ua4d0', U'\ua500', U'\ua6a0', U'\ua800',
        U'\ua840', U'\ua882', U'\ua90a', U'\ua930', U'\ua984', U'\uaa00', U'\uaa80', U'\uabc0', U'\U00010300',
        U'\U00010330', U'\U00010380', U'\U00010400', U'\U00010450', U'\U00010480'};
    std::string out;
    for (const char32_t letter : kLetters) {
        if (letter < 0x80) {
            out += char(letter);
        } else if (letter < 0x800) {
            out += char(0xc0 | (letter >> 6));
            out += char(0x80 | (letter & 0x3f));
        } else if (letter < 0x10000) {
            out += char(0xe0 | (letter >> 12));
            out += char(0x80 | ((letter >> 6) & 0x3f));
            out += char(0x80 | (letter & 0x3f));
        } else {
            out += char(0xf0 | (letter >> 18));
            out += char(0x80 | ((letter >> 12) & 0x3f));
            out += char(0x80 | ((letter >> 6) & 0x3f));
            out += char(0x80 | (letter & 0x3f));
        }
        out += ' ';
    }
    return out;
}

// A paragraph whose line height is a thousand times its natural one, holding large pictures:
// each picture's line grows with it.
inline std::string tallPictureLinesHtml(int pictures)
{
    std::string out = "<p style=\"line-height:1000\">tall ";
    for (int i = 0; i < pictures; ++i)
        out += "<img width=640 height=640>";
    return out + "</p>";
}

// Paragraphs each in a font family no machine has, each holding a letter of many scripts.
inline std::string fontsByCascadeHtml(int families)
{
    std::string out = "<html><body>";
    const std::string letters = lettersOfManyScripts();
    for (int i = 0; i < families; ++i)
        out += "<p style=\"font-family:'Nobody Has " + std::to_string(i) + "'\">" + letters + "</p>";
    return out + "</body></html>";
}

// Tables of branching cells, each cell holding the next level's table, depth levels deep.
inline std::string tableTreeHtml(int branching, int depth)
{
    std::string out;
    if (depth == 0)
        return "leaf";
    out += "<table><tr>";
    const std::string inner = tableTreeHtml(branching, depth - 1);
    for (int i = 0; i < branching; ++i)
        out += "<td>" + inner + "</td>";
    return out + "</tr></table>";
}

// Tables floating at the left margin before a long run of words that flows around them.
inline std::string floatingTablesHtml(int tables, int words)
{
    std::string out = "<html><body>";
    for (int i = 0; i < tables; ++i)
        out += "<table align=left><tr><td>t</td></tr></table>";
    out += "<p>";
    for (int i = 0; i < words; ++i)
        out += "word ";
    return out + "</p></body></html>";
}

// Pages within every count of the reader and of the layout's budget whose layout never ended,
// took seconds, or whose drawing held the screen's thread for seconds (the text engine looks for
// fonts again on every thread that draws).
inline std::vector<LayoutHostilePage> pagesPastTheCountedBounds()
{
    std::vector<LayoutHostilePage> out;
    out.push_back({"a line height of 1000 around 20 pictures of 640 by 640", tallPictureLinesHtml(20), "tall"});
    out.push_back({"4 font families nobody has, 74 scripts each", fontsByCascadeHtml(4), "", true});
    out.push_back({"8 font families nobody has, 74 scripts each", fontsByCascadeHtml(8), "", true});
    out.push_back({"127 font families nobody has, 74 scripts each", fontsByCascadeHtml(127), "", true});
    out.push_back({"a tree of tables, 4 wide and 6 deep", "<html><body>" + tableTreeHtml(4, 6) + "</body></html>", "leaf"});
    out.push_back({"3,000 floating tables before 40,000 words", floatingTablesHtml(3000, 40000), "word"});
    return out;
}

}  // namespace HostileDocuments
