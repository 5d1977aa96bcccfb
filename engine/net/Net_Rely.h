// Forwarding header: reliable datagrams are declared in net/Net_Socket.h.
#pragma once
#include "net/Net_Socket.h"
