#pragma once
// The JSON value type of the program. ordered_json keeps key order, which the written records and
// IPC answers rely on.
#include <nlohmann/json.hpp>

namespace nuvra {
using Json = nlohmann::ordered_json;
}
