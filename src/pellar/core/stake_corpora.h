// stake_floor.json and committee.json: the threshold functions over edge-case inputs.
#pragma once

#include <vector>

#include "pellar/json.h"

namespace pellar {

// 22 rows of total, two_thirds_floor, half_floor, from 0 up to 2^64 - 1.
std::vector<Row> stakeFloors();

// 18 rows of n and its four committee thresholds, from the empty committee to 1000 members.
std::vector<Row> committees();

}  // namespace pellar
