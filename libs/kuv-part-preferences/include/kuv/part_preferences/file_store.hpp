// Transitional: the old spelling of <kuv/part-preferences/file_store.hpp>,
// kept only while kuv-core still includes it; removed with that include.
#pragma once

#include <kuv/part-preferences/file_store.hpp>
