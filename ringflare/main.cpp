#include "ringflare.hpp"

int main(int argc, char** argv) { return horn::runMain(horn::kRingflare, argc, argv, horn::ringflareFlow); }
