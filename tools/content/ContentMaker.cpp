// The content maker: writes the demo data set into the folder given on the
// command line (the game's start folder).
#include "DataSet.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!content::MakeDataSet(argv[1], error)) {
        std::fprintf(stderr, "content maker: could not make %s\n", error.c_str());
        return 1;
    }
    return 0;
}
