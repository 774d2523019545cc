#pragma once

// A property every input must keep; a broken one ends the run as a finding.
inline void require(bool condition)
{
    if (!condition) __builtin_trap();
}
