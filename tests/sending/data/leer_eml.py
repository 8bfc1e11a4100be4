#!/usr/bin/python3
"""Prints a received mail as JSON: from, to, reply_to, subject, text, html,
attachments (name and base64 bytes)."""
import base64
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
out = {"from": str(msg["From"] or ""), "to": str(msg["To"] or ""), "reply_to": str(msg["Reply-To"] or ""),
       "subject": str(msg["Subject"] or ""), "text": "", "html": "", "attachments": []}
for part in msg.walk():
    if part.is_multipart():
        continue
    if part.get_filename():
        out["attachments"].append({"name": part.get_filename(),
                                   "b64": base64.b64encode(part.get_payload(decode=True)).decode()})
    elif part.get_content_type() == "text/plain":
        out["text"] = part.get_content()
    elif part.get_content_type() == "text/html":
        out["html"] = part.get_content()
print(json.dumps(out))
