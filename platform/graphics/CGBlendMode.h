#pragma once

// How drawn colour combines with what is already there; the phone's numbers for the modes this
// platform offers. Clear, Copy, SourceIn and DestinationIn act only inside the shape drawn for fills
// and images.
enum class CGBlendMode : int {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Clear = 16,
    Copy = 17,
    SourceIn = 18,
    SourceAtop = 20,
    DestinationIn = 22,
    DestinationOut = 23,
    PlusLighter = 27,   // adds the colours, saturating
};
