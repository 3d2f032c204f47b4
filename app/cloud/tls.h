#pragma once

#include "core/result.h"

class QUrl;

namespace tq {

// trustCaFile() is declared with the options it reads, in cloud/cloud_options.h.

// Whether tokens and passwords may travel to this address: https, or http to this machine.
bool isSecureTransport(const QUrl& url);

// The error for an address refused by isSecureTransport().
Error insecureTransportError();

} // namespace tq
