#pragma once
// The conversation benchmarks' pairs (ours, baseline) for the ratio lines.
#include "../Ratio.h"

#include <vector>

std::vector<benchratio::Pair> conversationPairs();
//! Closes the chat screen and the client before the application goes.
void conversationTearDown();
