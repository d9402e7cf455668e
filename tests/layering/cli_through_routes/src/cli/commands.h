#pragma once

#include "bridge/routes/import_job.h"
