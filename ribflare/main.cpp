#include "ribflare.hpp"

int main(int argc, char** argv) { return horn::designMain(horn::ribflareTool, argc, argv); }
