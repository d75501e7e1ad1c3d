// Stands in for the program in the executable path test: says it runs, and once a line arrives on
// standard input (the test has replaced the file on disk meanwhile), prints the executable's path
// and name.
#include <iostream>
#include <string>

#include "platform/Paths.h"

int main() {
    std::cout << "running" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    std::cout << platform::ExecutablePath() << '\n' << platform::ExecutableName() << '\n';
    return 0;
}
