#pragma once
// The environment overrides a test build honours (hosts of fake servers, shorter waits): the
// variable's value when it is set and not empty. A release build never reads them and gets none.
namespace nuvra {

const char* test_override(const char* name);

}  // namespace nuvra
