#pragma once

// The library's holders, one header each.
#include "activity.h"
#include "cookbooks.h"
#include "hub_strip.h"
#include "library_list.h"
#include "library_query.h"
#include "recipe_by_id.h"
#include "tags.h"
