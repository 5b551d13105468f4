// placeholder, replaced by the FileInfo unit
