/*
 * Picks one of three jobs from the command line: delivering notifications read from standard
 * input, printing the option parser's text and exiting, or running the client.
 */
#include "app/ClientApp.h"
#include "app/ClientOptions.h"
#include "engine/services/LibnotifyDisplay.h"
#include "engine/services/NotificationHandOver.h"

#include <cstdio>
#include <iostream>
#include <string_view>

int main(int argc, char** argv)
{
    // The hidden mode in which the client's notifications outlive it (NotificationHandOver).
    if (argc == 2 && std::string_view(argv[1]) == norvash::NotificationHandOver::modeFlag) {
        norvash::LibnotifyDisplay display;
        return norvash::NotificationHandOver::Deliver(std::cin, display);
    }
    auto parsed = norvash::ClientOptions::Parse(argc, argv);
    if (auto* exit = std::get_if<norvash::ClientOptions::Exit>(&parsed)) {
        // Status 0 sends the text to standard output, any other status to standard error.
        std::fputs(exit->text.c_str(), exit->status == 0 ? stdout : stderr);
        return exit->status;
    }
    return norvash::ClientApp::Run(std::get<norvash::ClientOptions>(parsed), argv[0]);
}
