#include "app/ClientApp.h"
#include "app/ClientOptions.h"

#include <cstdio>

int main(int argc, char** argv)
{
    auto parsed = norvash::ClientOptions::Parse(argc, argv);
    if (auto* exit = std::get_if<norvash::ClientOptions::Exit>(&parsed)) {
        std::fputs(exit->text.c_str(), exit->status == 0 ? stdout : stderr);
        return exit->status;
    }
    return norvash::ClientApp::Run(std::get<norvash::ClientOptions>(parsed), argv[0]);
}
