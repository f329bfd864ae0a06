/*
 * Maps the link's free-form reason to one line by looking for known phrases, and the first match
 * wins. The phrase also decides whether the line says the link could not be made or was lost.
 */
#include "core/LinkFailure.h"

namespace norvash {

namespace {

bool Has(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

std::string LinkFailure::Describe(std::string_view host, uint16_t port, std::string_view reason)
{
    std::string server = std::string(host) + ":" + std::to_string(port);
    auto cannot = [&](std::string_view why) { return "cannot connect to " + server + ": " + std::string(why); };
    auto lost = [&](std::string_view why) { return "lost the link to " + server + ": " + std::string(why); };

    if (Has(reason, "Connection refused"))
        return cannot("refused");
    if (Has(reason, "does not resolve") || Has(reason, "has no IPv4 address"))
        return cannot("not resolved");
    if (Has(reason, "no answer within") || Has(reason, "timed out"))
        return cannot("timed out");
    if (Has(reason, "Network is unreachable") || Has(reason, "No route to host"))
        return cannot("unreachable");
    if (Has(reason, "closed by the server") || Has(reason, "Connection reset") || Has(reason, "Broken pipe"))
        return lost("closed by the server");
    constexpr std::string_view protocol = "protocol error: ";
    // Only a leading prefix counts, and it is cut off: "protocol error: bad size" ends as "a
    // protocol error (bad size)".
    if (reason.starts_with(protocol))
        return lost("a protocol error (" + std::string(reason.substr(protocol.size())) + ")");
    // Comes after the specific phrases, so a connect failure with a known cause gets the short
    // wording and only the others are quoted whole.
    if (reason.starts_with("Connect to "))
        return cannot(reason);
    // Anything unrecognised counts as a lost link, and an empty reason is replaced so the line
    // never ends at the colon.
    return lost(reason.empty() ? std::string_view("no reason given") : reason);
}

} // namespace norvash
