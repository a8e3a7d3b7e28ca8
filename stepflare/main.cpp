#include "stepflare.hpp"

int main(int argc, char** argv) { return horn::runMain(horn::kStepflare, argc, argv, horn::stepflareFlow); }
