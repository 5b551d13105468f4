// placeholder, replaced by the String unit
