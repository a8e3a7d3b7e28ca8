#include "ribflare.hpp"

int main(int argc, char** argv) { return horn::runMain(horn::kRibflare, argc, argv, horn::ribflareFlow); }
