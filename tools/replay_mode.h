// How a tool replays a trace: as the programs do, or through the persistent `insert`.
#pragma once

enum class ReplayMode {
  InPlace,     // `structure = insert(std::move(structure), ...)`: the programs' path
  Persistent,  // `structure = insert(structure, ...)`: every insertion builds beside the old one
};
