#include "boxflare.hpp"

int main(int argc, char** argv) { return horn::runMain(horn::kBoxflare, argc, argv, horn::boxflareFlow); }
