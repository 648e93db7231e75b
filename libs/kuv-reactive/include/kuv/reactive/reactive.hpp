// The whole reactive runtime: signals, memos, triggers, effects and the
// drain, owners with cleanups and context, and the main-thread posters.
#pragma once

#include <kuv/reactive/accessor.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/key.hpp>
#include <kuv/reactive/memo.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/reactive/timer.hpp>
#include <kuv/reactive/tracking.hpp>
#include <kuv/reactive/trigger.hpp>
