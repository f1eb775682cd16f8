// Writes the hostile pages of the tests, at sizes within the page target's input cap, as seeds
// of fuzz_outside_pages into the folder given: pages within every count of the reader and of the
// layout's budget whose layout never ended, took seconds, or whose fonts the text engine looked
// for for seconds. Each seed's first byte picks the target's limits, as every input's does.
#include "HostileDocuments.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"tall_picture_lines", HostileDocuments::tallPictureLinesHtml(20)},
        {"fonts_by_cascade", HostileDocuments::fontsByCascadeHtml(4)},
        {"table_tree", "<html><body>" + HostileDocuments::tableTreeHtml(3, 5) + "</body></html>"},
        {"floating_tables", HostileDocuments::floatingTablesHtml(200, 1500)},
    };
    for (const auto& [name, html] : seeds) {
        std::ofstream file(std::string(argv[1]) + "/" + name, std::ios::binary);
        file << 'a' << html;
        if (!file) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], name.c_str());
            return 1;
        }
    }
    return 0;
}
