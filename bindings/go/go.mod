module qor

go 1.19
