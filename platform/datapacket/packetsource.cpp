/*
 * Defines the abstract row source's virtual destructor out of line.
 */
#include "packetsource.h"

TPacketSource::~TPacketSource() = default;
