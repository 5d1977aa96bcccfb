// Forwarding header: the server is declared in net/Net_Socket.h.
#pragma once
#include "net/Net_Socket.h"
