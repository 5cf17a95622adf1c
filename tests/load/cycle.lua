-- wrk: one request per connection, cycling over the four documents and the
-- index page; each thread stops after the number of answers given as its
-- argument (wrk ... -s cycle.lua URL -- ANSWERS_PER_THREAD) and says so on
-- stdout; wrk itself waits out its -d duration unless sent SIGINT.
local paths = { "/", "/fa.kml", "/ma.kml", "/mai.kml", "/about.kml" }
local budget, answers, next = 0, 0, 0

function init(args)
  budget = tonumber(args[1]) or 0
end

function request()
  next = next % #paths + 1
  return wrk.format("GET", paths[next], { ["Host"] = "127.0.0.1", ["Connection"] = "close" })
end

function response(status, headers, body)
  answers = answers + 1
  if budget > 0 and answers == budget then
    io.write("budget reached\n")
    io.flush()
    wrk.thread:stop()
  end
end
