// The first bytes of files of known types (archives, executables, images, office documents,
// scripts and text formats) and the prefix tree built from them.
#pragma once

#include <cstdint>
#include <span>

#include "engine/sig_node.h"

namespace quarvel {

// The signatures as one block: a length byte followed by that many bytes, signature after
// signature. No signature is a prefix of another, so a match is always unambiguous.
std::span<const uint8_t> Signature_Block();

// The tree of every signature of the block. Built on first use and never changed afterwards,
// so lookups from any thread need no lock.
const TSigNode& Signature_Root();

}  // namespace quarvel
