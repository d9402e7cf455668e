#pragma once

#include <pugixml.hpp>
