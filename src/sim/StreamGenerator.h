#pragma once
// The simulated logger: produces the device's byte stream second by second.
namespace velmont::sim {}
