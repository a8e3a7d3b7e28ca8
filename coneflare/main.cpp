#include "coneflare.hpp"

int main(int argc, char** argv) { return horn::runMain(horn::kConeflare, argc, argv, horn::coneflareFlow); }
