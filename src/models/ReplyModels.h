#pragma once
// Every reply model of the platform server.
#include "models/reply/ChatContactModels.h"
#include "models/reply/DirectoryModels.h"
#include "models/reply/NewsModels.h"
#include "models/reply/NoticeModels.h"
#include "models/reply/PeopleModels.h"
#include "models/reply/SessionModels.h"
#include "models/reply/VoteCreateInfo.h"
#include "models/reply/VoteModels.h"
