// placeholder, replaced by the Path unit
