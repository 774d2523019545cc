/*
 * Turns a target text into host and port, rejecting port texts that are not whole numbers from 0
 * to 65535.
 */
#include "client/sessions/SessionTarget.h"

#include <stdexcept>

#include "client/settings/ServerListSettings.h"

SessionTarget SessionTarget::parse(const QString& text)
{
    const auto [host, port] = ServerListSettings::split(text);
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!ok || number < 0 || number > 65535)
        throw std::invalid_argument("'" + port.toStdString() + "' is not a valid port number");
    return {host.toStdString(), static_cast<std::uint16_t>(number)};
}
