-- Per-message acknowledgement for the school-home client. Each chat or group
-- message a local client sends gets, once the server has taken it on, a
-- message back whose <received xmlns='urn:xmpp:receipts'/> names the
-- message's id. A one-to-one message to an account this host does not hold is
-- refused with item-not-found instead of being stored or acknowledged.
local st = require "util.stanza";
local jid_split = require "util.jid".split;
local usermanager = require "core.usermanager";

local host = module.host;

module:hook("pre-message/bare", function(event)
	local origin, stanza = event.origin, event.stanza;
	local kind = stanza.attr.type;
	if kind ~= "chat" and kind ~= "groupchat" then return; end
	local id = stanza.attr.id;
	if not id or not stanza:get_child("body") then return; end
	local node, to_host = jid_split(stanza.attr.to);
	if kind == "chat" and to_host == host and not (node and usermanager.user_exists(node, host)) then
		origin.send(st.error_reply(stanza, "cancel", "item-not-found"));
		return true;
	end
	-- After the stanza was routed, so that an error answer of the route
	-- reaches the sender before the acknowledgement.
	module:add_timer(0, function()
		if origin.destroyed then return; end
		origin.send(st.message({ from = host, to = origin.full_jid, id = id .. "_ack" })
			:tag("body"):text(id):up()
			:tag("received", { xmlns = "urn:xmpp:receipts" }):text(id):up()
			:tag("no-store", { xmlns = "urn:xmpp:hints" }));
	end);
end, 10);
