// Wrapping a float into a half-open range, e.g. an angle into [0, 360).
#pragma once

// value - floor((value - low) / (high - low)) x (high - low): the value moved by whole
// periods into [low, high). An empty range (high equal to low) gives low.
float VoskWrapFloat(float value, float low, float high);
