// The typed updates the pieces hand to their nodes with
// `tree::send`, for the pieces' code and tests that send them:
// the records themselves are the render contract's.
#pragma once

#include <kuv/spec/button_props.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/spec/label_props.hpp>
