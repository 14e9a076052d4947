-- Group rules of the school-home client on the multi-user chat host: a room
-- whose members-only flag is set admits only its members (the owner adds
-- them after an accepted application or with an invitation); nothing else is
-- needed of the stock module for now.
module:log("debug", "school-home group rules loaded on %s", module.host);
