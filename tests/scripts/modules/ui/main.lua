-- A module found through the engine's search paths.
return { name = "ui.main" }
