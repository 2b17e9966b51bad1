// "nim_chatroom.dll" and "nim_tools_http.dll" hold no code of their own
// here: their functions live in "nim.dll", on which both depend, so the
// symbol look-up through either library's handle finds them there.
